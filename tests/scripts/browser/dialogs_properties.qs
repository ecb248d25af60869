# The method and slot dialogs: add, edit (the old property goes first, so a definition that
# does not evaluate leaves it gone), the 2044-character limit and a syntax error keeping the box,
# and the method and slot references whose "to:" field takes a pick in the Browser.
@tavi (odb init:)
@tavi (zoo mkw:)
@tavi (TAVI/TAVI new: `(Animal/zoo Plant/zoo))
@tavi (Animal/zoo as: legs : 4)
@tavi (Animal/zoo am: steps: `?n => `(?n *: 2))
@tavi (Plant/zoo as: leaves : 12)
@tavi (Plant/zoo am: grow: `?n => `(?n +: 1))
@ui window QuarnLogo
@ui click window
@ui window TaviWClass
@ui choose 41000
@ui click 9002 row zoo
@ui click 9003 row Animal
@ui right-click 9005
@ui pick "new &met"
@ui window "Animal/zoo Add Method"
@ui show
@ui type 8000 "speak: `?x"
@ui type 8001 "`(?x concat: woof)"
@ui click 1
@ui window TaviWClass
@ui show
@ui eval "(Animal/zoo speak: dog)"
@ui right-click 9004
@ui pick "new &slt"
@ui window "Animal/zoo Add Slot"
@ui show
@ui type 8000 tail
@ui type 8001 "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
@ui answer no
@ui click 1
@ui type 8001 "(long"
@ui answer no
@ui click 1
@ui type 8001 long
@ui click 1
@ui window TaviWClass
@ui show
@ui click 9005 row steps:
@ui right-click 9005 row steps:
@ui pick &edit "&Simpl Edi"
@ui window "Animal/zoo Edit Method steps:"
@ui show
@ui type 8000 "walk: `?n"
@ui type 8001 "`(?n *: 2)"
@ui click 1
@ui window TaviWClass
@ui show
@ui eval "(Animal/zoo walk: 3)"
# OK on an unchanged edit keeps the method: the edit files hold its quoted form.
@ui click 9005 row walk:
@ui right-click 9005 row walk:
@ui pick &edit "&Simpl Edi"
@ui window "Animal/zoo Edit Method walk:"
@ui click 1
@ui window TaviWClass
@ui eval "(Animal/zoo walk: 4)"
@ui click 9004 row legs
@ui right-click 9004 row legs
@ui pick &edit "&Simpl Edi"
@ui window "Animal/zoo Edit Slot legs"
@ui show
@ui type 8001 "6"
@ui click 1
@ui eval "(Animal/zoo gv: legs)"
@ui window TaviWClass
@ui click 9005 row walk:
@ui right-click 9005 row walk:
@ui pick &edit "&Simpl Edi"
@ui window "Animal/zoo Edit Method walk:"
@ui type 8001 "`(?n *: "
@ui answer no
@ui click 1
@ui click 2
@ui eval "(Animal/zoo obidx: met)"
@ui window TaviWClass
@ui click 9005 row speak:
@ui right-click 9005 row speak:
@ui pick "&ref met"
@ui window "Animal/zoo met Reference"
@ui show
@ui window TaviWClass
@ui click 9003 row Plant
@ui click 9005 row grow:
@ui window "Animal/zoo met Reference"
@ui show
@ui type 8000 sprout
@ui click 1
@ui eval "(Animal/zoo obidx: met)"
@ui eval "(Animal/zoo sprout 4)"
@ui window TaviWClass
@ui click 9003 row Animal
@ui click 9004 row legs
@ui right-click 9004 row legs
@ui pick "&ref slt"
@ui window "Animal/zoo slt Reference"
@ui window TaviWClass
@ui click 9003 row Plant
@ui click 9004 row leaves
@ui window "Animal/zoo slt Reference"
@ui show
@ui type 8000 fronds
@ui click 1
@ui eval "(Animal/zoo gv: fronds)"
=> window InputBoxWClass "Animal/zoo Add Method"
=>   static 9000 "Method Name      Filter =>"
=>   rich 8000 "" focused
=>   static 9001 "Method Body"
=>   rich 8001 ""
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=>   button 10350 "((.).)"
=> speak:
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/odb ]"
=>   edit 10202 "zoo -rwx"
=>   list 9002: 2 rows
=>     0 TAVI
=>     1 zoo
=>   edit 10203 "Animal -rwx"
=>   list 9003: 2 rows
=>     0 Animal
=>     1 Plant
=>   edit 10204 "SLOT"
=>   list 9004: 1 row
=>     0 legs
=>   edit 10205 "METHOD"
=>   list 9005: 2 rows
=>     0 speak:
=>     1 steps:
=> dog woof
=> window InputBoxWClass "Animal/zoo Add Slot"
=>   static 9000 "Slot Name      Slot Condition:"
=>   rich 8000 "" focused
=>   static 9001 "Slot Value:"
=>   rich 8001 ""
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=>   button 10350 "((.).)"
=> Too long input Msg. Try from working window
=> box "QUARN InputBox Error" "QUARN returned NIL on your input\nDo you want to restore the initial values?" [Yes No] error -> No
=> Syntax error
=> box "QUARN InputBox Error" "QUARN returned NIL on your input\nDo you want to restore the initial values?" [Yes No] error -> No
=> tail
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/odb ]"
=>   edit 10202 "zoo -rwx"
=>   list 9002: 2 rows
=>     0 TAVI
=>     1 zoo
=>   edit 10203 "Animal -rwx"
=>   list 9003: 2 rows
=>     0 Animal
=>     1 Plant
=>   edit 10204 "SLOT"
=>   list 9004: 2 rows
=>     0 legs
=>     1 tail
=>   edit 10205 "METHOD"
=>   list 9005: 2 rows
=>     0 speak:
=>     1 steps:
=> window InputBoxWClass "Animal/zoo Edit Method steps:"
=>   static 9000 "Method Name       Filter =>"
=>   rich 8000 "steps: `?n" focused
=>     colour 0-6 0,128,0
=>   static 9001 "Method Body"
=>   rich 8001 "`(?n *: 2)"
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=>   button 10350 "((.).)"
=> walk:
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/odb ]"
=>   edit 10202 "zoo -rwx"
=>   list 9002: 2 rows
=>     0 TAVI
=>     1 zoo
=>   edit 10203 "Animal -rwx"
=>   list 9003: 2 rows
=>     0 Animal
=>     1 Plant
=>   edit 10204 "SLOT"
=>   list 9004: 2 rows
=>     0 legs
=>     1 tail
=>   edit 10205 "steps:"
=>   list 9005: 2 rows
=>     0 speak:
=>     1 walk:
=> 6
=> walk:
=> 8
=> window InputBoxWClass "Animal/zoo Edit Slot legs"
=>   static 9000 "Slot Name    Slot Condition:"
=>   rich 8000 "legs" focused
=>   static 9001 "Slot Value:"
=>   rich 8001 "`4"
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=>   button 10350 "((.).)"
=> legs
=> 6
=> Syntax error
=> box "QUARN InputBox Error" "QUARN returned NIL on your input\nDo you want to restore the initial values?" [Yes No] error -> No
=> (speak:)
=> window InputBoxWClass "Animal/zoo met Reference"
=>   static 9000 "refers its met.(Type a new met name)"
=>   rich 8000 "" focused
=>   static 9001 "to: other object's met.(Navigate to it)"
=>   rich 8001 "Animal/zoo speak:"
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=> window InputBoxWClass "Animal/zoo met Reference"
=>   static 9000 "refers its met.(Type a new met name)"
=>   rich 8000 ""
=>   static 9001 "to: other object's met.(Navigate to it)"
=>   rich 8001 "Plant/zoo grow:"
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=> (speak: sprout)
=> 5
=> window InputBoxWClass "Animal/zoo slt Reference"
=>   static 9000 "refers its slot (Type a new slt name)"
=>   rich 8000 ""
=>   static 9001 "to: other object's slot (Navigate to)"
=>   rich 8001 "Plant/zoo leaves"
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=> 12
