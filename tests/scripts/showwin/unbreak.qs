# "UnBreak" on a range removes that break point and the later ones of the same window, but
# none of another window's; the window is refreshed with the break points left in blue.
# Closing a window removes its break points: the method then runs without stopping, though
# break points are armed (in the Settings dialog, again after each F3).
@ui eval "(db init:) (W mkw:) (TAVI/TAVI new: `(C/W D/W))"
@ui eval "(C/W am: go: `?n => `(SELF do: (?n +: 1) (?n *: 2) (?n -: 3)))"
@ui eval "(D/W am: go: `?n => `(SELF do: (?n +: 1) (?n *: 2)))"
@ui eval "(C/W show: met go:) (D/W show: met go:)"
@ui window "C/W met go:"
@ui shift-click 1001 at 31
@ui pick Break
@ui shift-click 1001 at 41
@ui pick Break
@ui shift-click 1001 at 51
@ui pick Break
@ui window "D/W met go:"
@ui shift-click 1001 at 41
@ui pick Break
@ui window "C/W met go:"
@ui shift-click 1001 at 41
@ui pick UnBreak
@ui show
@ui show window "D/W met go:"
@ui echo C/W stops at its first break point only
@ui open settings
@ui window "QUARN Settings"
@ui click 1009
@ui click 1001
@ui click OK
@ui eval "(C/W go: 5)"
@ui show window "C/W met go:"
@ui key f3
@ui echo D/W keeps its break point
@ui open settings
@ui window "QUARN Settings"
@ui click 1009
@ui click OK
@ui eval "(D/W go: 5)"
@ui show window "D/W met go:"
@ui key f3
@ui window "D/W met go:"
@ui close
@ui open settings
@ui window "QUARN Settings"
@ui click 1009
@ui click OK
@ui eval "(D/W go: 5)"
=> db W (C/W D/W)
=> go:
=> go:
=> C/W D/W
=> window RichEdWClass "C/W met go:"
=>   rich 1001 "  [go:   ?n =>\n    (SELF do: (?n +: 1) (?n *: 2) (?n -: 3))]\n" focused
=>     colour 25-28 0,128,0
=>     colour 29-33 0,0,255
=>     colour 33-35 0,128,0
=>     colour 35-38 0,0,255
=>     colour 53-55 0,128,0
=> window RichEdWClass "D/W met go:"
=>   rich 1001 "  [go:   ?n =>\n    (SELF do: (?n +: 1) (?n *: 2))]\n"
=>     colour 25-28 0,128,0
=>     colour 33-35 0,128,0
=>     colour 39-48 0,0,255
=> C/W stops at its first break point only
=>           2Receiver    : C/W
=>           2=> Msg      : do:
=> window RichEdWClass "C/W met go:"
=>   rich 1001 "  [go:   ?n =>\n    (SELF do: (?n +: 1) (?n *: 2) (?n -: 3))]\n" focused
=>     colour 25-28 0,128,0
=>     colour 29-38 255,0,0
=>     colour 53-55 0,128,0
=> 2
=> D/W keeps its break point
=>           2Receiver    : D/W
=>           2=> Msg      : do:
=>                3Receiver    : 5
=>                3=> Msg      : +:
=>                3Arg         : 1
=>                3<= Reply    : 6
=>           2Arg         : 6
=> window RichEdWClass "D/W met go:"
=>   rich 1001 "  [go:   ?n =>\n    (SELF do: (?n +: 1) (?n *: 2))]\n" focused
=>     colour 25-28 0,128,0
=>     colour 33-35 0,128,0
=>     colour 39-48 255,0,0
=> 10
=> CLOSE msg.hwnd=51 logohwnd=0
=>           2Receiver    : D/W
=>           2=> Msg      : do:
=>                3Receiver    : 5
=>                3=> Msg      : +:
=>                3Arg         : 1
=>                3<= Reply    : 6
=>           2Arg         : 6
=>                3Receiver    : 5
=>                3=> Msg      : *:
=>                3Arg         : 2
=>                3<= Reply    : 10
=>           2Arg         : 10
=>           2<= Reply    : 10
=> 10
