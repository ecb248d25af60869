# The first click on the welcome screen shows the Browser and opens the message input box;
# "&Msg Input" of an object's popup starts a message to it there, and what is typed is
# evaluated; "&Settings..." opens the Settings dialog; "&MsgInputBox" raises the open box.
@tavi (zoo init:)
@tavi (Zoo mkw:)
@tavi (TAVI/TAVI new: `(Animal/Zoo))
@tavi (Animal/Zoo as: legs : 4)
@ui window QuarnLogo
@ui click window
@ui show windows
@ui window TaviWClass
@ui choose 41000
@ui click 9002 row Zoo
@ui right-click 9003 row Animal
@ui pick i&nput "&Msg Input"
@ui window InputBoxWClass
@ui show
@ui type 8000 "(Animal/Zoo gv: legs)"
@ui click OK
@ui window TaviWClass
@ui choose 40012
@ui window "QUARN Settings"
@ui show
@ui click Cancel
@ui window TaviWClass
@ui choose 40007
@ui show windows
=> window TaviWClass "QUARN Browser"
=> window InputBoxWClass "Msg Input to QUARN"
=> window InputBoxWClass "Msg Input to QUARN"
=>   static 9000 "Type a QUARN expression"
=>   rich 8000 "(Animal "
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=>   button 10350 "((.).)"
=>   button 2701 "--Line"
=>   button 2702 "++Line"
=> 4
=> window SETTINGSBOX "QUARN Settings" modal
=>   group -1 "Browser Settings"
=>   check 1003 "./&WORLD"
=>   check 1002 "Hold Pat"
=>   check 1004 "&Resize"
=>   group -1 "QUARN Settings"
=>   check 1000 "&Error" checked
=>   check 1009 "&Tracer"
=>   group 1012 "Tracer Settings" disabled
=>   static 1010 "Depth:" disabled
=>   edit 1008 "100" disabled
=>   static 1011 "Level:" disabled
=>   combo 1005 "": 4 rows, row 3 selected disabled
=>     0 1
=>     1 2
=>     2 3
=>   > 3 4
=>   check 1001 "&Break" disabled
=>   group -1 "Password Settings"
=>   static -1 "Password:"
=>   edit 1013 ""
=>   static -1 "Confirm Password:"
=>   edit 1014 ""
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/zoo ]"
=> window InputBoxWClass "Msg Input to QUARN"
