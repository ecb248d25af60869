# Break points stop only while armed. trace_on: of TAVI with the break argument "b" arms them
# from the language. In the Settings dialog, Tracer and Break ticked arm them; Tracer cleared
# disarms them (and clears the dialog's Break) but keeps them: still blue in their window after
# a refresh, they stop again once armed. Tracer ticked with Break cleared empties the table,
# so nothing stops even when armed again.
@ui eval "(db init:) (W mkw:) (TAVI/TAVI new: C/W)"
@ui eval "(C/W am: go: `?n => `(SELF do: (?n +: 1)))"
@ui eval "(C/W show: met go:)"
@ui window "C/W met go:"
@ui shift-click 1001 at 31
@ui pick Break
@ui eval "(TAVI trace_on: 1 1 \"b\")"
@ui eval "(C/W go: 1)"
@ui show window "C/W met go:"
@ui key f3
@ui echo armed in Settings, then the tracer cleared
@ui open settings
@ui window "QUARN Settings"
@ui click 1009
@ui click 1001
@ui click OK
@ui open settings
@ui window "QUARN Settings"
@ui click 1009
@ui click OK
@ui eval "(C/W go: 2)"
@ui window "C/W met go:"
@ui key 1001 space
@ui show
@ui echo armed again
@ui open settings
@ui window "QUARN Settings"
@ui click 1009
@ui click 1001
@ui click OK
@ui eval "(C/W go: 3)"
@ui show window "C/W met go:"
@ui key f3
@ui echo Break cleared
@ui open settings
@ui window "QUARN Settings"
@ui click 1009
@ui click 1001
@ui click OK
@ui open settings
@ui window "QUARN Settings"
@ui click 1001
@ui click OK
@ui eval "(C/W go: 4)"
@ui window "C/W met go:"
@ui key 1001 space
@ui show
=> db W (C/W)
=> go:
=> C/W
=> T
=> window RichEdWClass "C/W met go:"
=>   rich 1001 "  [go:   ?n =>\n    (SELF do: (?n +: 1))]\n" focused
=>     colour 25-28 0,128,0
=>     colour 29-38 255,0,0
=> 2
=> armed in Settings, then the tracer cleared
=> 3
=> window RichEdWClass "C/W met go:"
=>   rich 1001 "  [go:   ?n =>\n    (SELF do: (?n +: 1))]\n"
=>     colour 25-28 0,128,0
=>     colour 29-33 0,0,255
=>     colour 33-35 0,128,0
=>     colour 35-38 0,0,255
=> armed again
=>           2Receiver    : C/W
=>           2=> Msg      : do:
=> window RichEdWClass "C/W met go:"
=>   rich 1001 "  [go:   ?n =>\n    (SELF do: (?n +: 1))]\n" focused
=>     colour 25-28 0,128,0
=>     colour 29-38 255,0,0
=> 4
=> Break cleared
=>           2Receiver    : C/W
=>           2=> Msg      : do:
=>                3Receiver    : 4
=>                3=> Msg      : +:
=>                3Arg         : 1
=>                3<= Reply    : 5
=>           2Arg         : 5
=>           2<= Reply    : 5
=> 5
=> 0Receiver    : C/W
=> 0=> Msg      : show:
=> 0Arg         : met
=> 0Arg         : go:
=> window RichEdWClass "C/W met go:"
=>   rich 1001 "  [go:   ?n =>\n    (SELF do: (?n +: 1))]\n"
=>     colour 25-28 0,128,0
=>     colour 33-35 0,128,0
