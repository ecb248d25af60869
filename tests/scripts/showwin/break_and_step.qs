# A break point set with Shift and the left button and "Break" on the third "(" of a method's
# text stops the evaluator there (its range red) once the Settings dialog has armed break
# points (Tracer and Break ticked); F1 steps to the next message inside it, F3 runs on, which
# switches the tracer off and disarms: the next message runs through until the tracer is
# ticked again in the Settings dialog (Break has stayed ticked) and OK arms them again.
@ui eval "(db init:) (W mkw:) (TAVI/TAVI new: C/W)"
@ui eval "(C/W am: go: `?n => `(SELF do: (?n +: 1) (?n +: (?n *: 2) (?n -: 3))))"
@ui eval "(C/W show: met go:)"
@ui window "C/W met go:"
@ui shift-click 1001 at 41
@ui show up
@ui pick Break
@ui show
@ui echo set, not armed
@ui eval "(C/W go: 4)"
@ui open settings
@ui window "QUARN Settings"
@ui click 1009
@ui click 1001
@ui click OK
@ui eval "(C/W go: 5)"
@ui show window "C/W met go:"
@ui key f1
@ui show window "C/W met go:"
@ui key f1
@ui show window "C/W met go:"
@ui key f3
@ui echo disarmed by F3
@ui eval "(C/W go: 6)"
@ui open settings
@ui window "QUARN Settings"
@ui click 1009
@ui show
@ui click OK
@ui eval "(C/W go: 6)"
@ui show window "C/W met go:"
@ui key f3
=> db W (C/W)
=> go:
=> C/W
=> popup
=>   "(<---->)" 2750
=>   "Break" 2751
=>   "UnBreak" 2752
=> window RichEdWClass "C/W met go:"
=>   rich 1001 "  [go:   ?n =>\n    (SELF do: (?n +: 1) (?n +: (?n *: 2) (?n -: 3)))]\n"
=>     colour 25-28 0,128,0
=>     colour 33-35 0,128,0
=>     colour 39-66 0,0,255
=> set, not armed
=> 13
=>          2Receiver    : C/W
=>           2=> Msg      : do:
=>                3Receiver    : 5
=>                3=> Msg      : +:
=>                3Arg         : 1
=>                3<= Reply    : 6
=>           2Arg         : 6
=> window RichEdWClass "C/W met go:"
=>   rich 1001 "  [go:   ?n =>\n    (SELF do: (?n +: 1) (?n +: (?n *: 2) (?n -: 3)))]\n" focused
=>     colour 25-28 0,128,0
=>     colour 33-35 0,128,0
=>     colour 39-66 255,0,0
=>                3Receiver    : 5
=>                3=> Msg      : +:
=> window RichEdWClass "C/W met go:"
=>   rich 1001 "  [go:   ?n =>\n    (SELF do: (?n +: 1) (?n +: (?n *: 2) (?n -: 3)))]\n" focused
=>     colour 25-28 0,128,0
=>     colour 33-35 0,128,0
=>     colour 39-46 0,0,255
=>     colour 46-55 255,0,0
=>     colour 55-66 0,0,255
=>                     4Receiver    : 5
=>                     4=> Msg      : *:
=>                     4Arg         : 2
=>                     4<= Reply    : 10
=>                3Arg         : 10
=> window RichEdWClass "C/W met go:"
=>   rich 1001 "  [go:   ?n =>\n    (SELF do: (?n +: 1) (?n +: (?n *: 2) (?n -: 3)))]\n" focused
=>     colour 25-28 0,128,0
=>     colour 33-35 0,128,0
=>     colour 39-56 0,0,255
=>     colour 56-65 255,0,0
=>     colour 65-66 0,0,255
=> 17
=> disarmed by F3
=> 21
=> window SETTINGSBOX "QUARN Settings" modal
=>   group -1 "Browser Settings"
=>   check 1003 "./&WORLD"
=>   check 1002 "Hold Pat"
=>   check 1004 "&Resize"
=>   group -1 "QUARN Settings"
=>   check 1000 "&Error" checked
=>   check 1009 "&Tracer" checked focused
=>   group 1012 "Tracer Settings"
=>   static 1010 "Depth:"
=>   edit 1008 "10"
=>   static 1011 "Level:"
=>   combo 1005 "": 4 rows, row 3 selected
=>     0 1
=>     1 2
=>     2 3
=>   > 3 4
=>   check 1001 "&Break" checked
=>   group -1 "Password Settings"
=>   static -1 "Password:"
=>   edit 1013 ""
=>   static -1 "Confirm Password:"
=>   edit 1014 ""
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>           2Receiver    : C/W
=>           2=> Msg      : do:
=>                3Receiver    : 6
=>                3=> Msg      : +:
=>                3Arg         : 1
=>                3<= Reply    : 7
=>           2Arg         : 7
=> window RichEdWClass "C/W met go:"
=>   rich 1001 "  [go:   ?n =>\n    (SELF do: (?n +: 1) (?n +: (?n *: 2) (?n -: 3)))]\n" focused
=>     colour 25-28 0,128,0
=>     colour 33-35 0,128,0
=>     colour 39-66 255,0,0
=> 21
