# A break point set with Shift and the left button and "Break" on the third "(" of a method's
# text stops the evaluator there (its range red); F1 steps to the next message inside it, F3
# runs on. The next message sent at the prompt stops at the break point again.
@ui eval "(db init:) (W mkw:) (TAVI/TAVI new: C/W)"
@ui eval "(C/W am: go: `?n => `(SELF do: (?n +: 1) (?n +: (?n *: 2) (?n -: 3))))"
@ui eval "(C/W show: met go:)"
@ui window "C/W met go:"
@ui shift-click 1001 at 41
@ui show up
@ui pick Break
@ui show
@ui eval "(C/W go: 5)"
@ui show
@ui key f1
@ui show
@ui key f1
@ui show
@ui key f3
@ui echo again
@ui eval "(C/W go: 6)"
@ui show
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
=> again
=> window RichEdWClass "C/W met go:"
=>   rich 1001 "  [go:   ?n =>\n    (SELF do: (?n +: 1) (?n +: (?n *: 2) (?n -: 3)))]\n" focused
=>     colour 25-28 0,128,0
=>     colour 33-35 0,128,0
=>     colour 39-66 255,0,0
=> 21
