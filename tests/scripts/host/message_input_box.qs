# The message input box: one field and its buttons; OK evaluates the text through the read-eval
# loop and leaves it in the field; a text that does not evaluate asks about restoring; Cancel
# empties the field; a double click reports its place to the language (NIL here: no database).
@ui open msg-input
@ui show
@ui type 8000 "(1 +: 2 3) (7 /: 2)"
@ui click OK
@ui show
@ui type 8000 "(1 +: 2"
@ui click OK
@ui answer yes
@ui show
@ui click Cancel
@ui show
@ui type 8000 "(TAVI gettrace:)"
@ui double-click 8000
@ui answer ok
@ui open msg-input
@ui show windows
@ui eval "(\"cat QUARNProto\" shell:)"
=> window InputBoxWClass "Msg Input to QUARN"
=>   static 9000 "Type a QUARN expression"
=>   rich 8000 "" focused
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=>   button 10350 "((.).)"
=>   button 2701 "--Line"
=>   button 2702 "++Line"
=> 6 3
=> window InputBoxWClass "Msg Input to QUARN"
=>   static 9000 "Type a QUARN expression"
=>   rich 8000 "(1 +: 2 3) (7 /: 2)"
=>   default-button 1 "OK" focused
=>   button 2 "Cancel"
=>   button 9 "Help"
=>   button 10350 "((.).)"
=>   button 2701 "--Line"
=>   button 2702 "++Line"
=> Syntax error
=> box "QUARN InputBox Error" "QUARN returned NIL on your input\nDo you want to restore the initial values?" [Yes No] error -> Yes
=> window InputBoxWClass "Msg Input to QUARN"
=>   static 9000 "Type a QUARN expression"
=>   rich 8000 "(1 +: 2"
=>   default-button 1 "OK" focused
=>   button 2 "Cancel"
=>   button 9 "Help"
=>   button 10350 "((.).)"
=>   button 2701 "--Line"
=>   button 2702 "++Line"
=> window InputBoxWClass "Msg Input to QUARN"
=>   static 9000 "Type a QUARN expression"
=>   rich 8000 ""
=>   default-button 1 "OK"
=>   button 2 "Cancel" focused
=>   button 9 "Help"
=>   button 10350 "((.).)"
=>   button 2701 "--Line"
=>   button 2702 "++Line"
=> Activate TAVI Browser and select a base!
=> box "QUARN Error" "QUARN returned NIL on pv: coordinate" [OK] error -> OK
=> window TaviWClass "QUARN Browser"
=> window InputBoxWClass "Msg Input to QUARN"
=> (1 +: 2 3) (7 /: 2)
=> (1 +: 2
=> "cat QUARNProto"
