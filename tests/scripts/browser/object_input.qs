# "&input:" opens the object-input box for the current object; its text goes to the object's
# StrToValue method. An object without one answers NIL: the error box, and the box stays open
# until Cancel. With a StrToValue, OK closes it.
@tavi (zoo init:)
@tavi (Zoo mkw:)
@tavi (TAVI/TAVI new: `(Animal/Zoo Plant/Zoo))
@tavi (Animal/Zoo am: StrToValue input: `?t => `(SELF pv: input ?t))
@ui window QuarnLogo
@ui click window
@ui window TaviWClass
@ui choose 41000
@ui click 9002 row Zoo
@ui right-click 9003 row Plant
@ui pick i&nput &input:
@ui window OBJINPUTBOX
@ui show
@ui type 103 "green"
@ui answer ok
@ui click 1
@ui click 2
@ui window TaviWClass
@ui right-click 9003 row Animal
@ui pick i&nput &input:
@ui window OBJINPUTBOX
@ui type 103 "four legs"
@ui click 1
@ui eval "(Animal/Zoo gv: input)"
=> window OBJINPUTBOX "Object [input: Plant/Zoo]" modal
=>   static 109 "Plant:Type value for the slot \"input:\""
=>   edit 103 "" focused
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=> box "QUARN Error" "QUARN returned NIL on input:" [OK] error -> OK
=> "four legs"
