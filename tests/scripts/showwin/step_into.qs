# F2 at a break point (armed in the Settings dialog) steps into the next method entered: its
# window opens and shows the execution position (the whole body red), and F1 then steps
# through that body.
@ui eval "(db init:) (W mkw:) (TAVI/TAVI new: `(C/W D/W))"
@ui eval "(D/W am: inner: `?x => `(SELF do: (?x +: 100) (?x *: 2)))"
@ui eval "(C/W am: go: `?n => `(SELF do: (?n +: 1) (D/W inner: ?n) (?n -: 3)))"
@ui eval "(C/W show: met go:)"
@ui window "C/W met go:"
@ui shift-click 1001 at 41
@ui pick Break
@ui open settings
@ui window "QUARN Settings"
@ui click 1009
@ui click 1001
@ui click OK
@ui eval "(C/W go: 5)"
@ui key f2
@ui show windows
@ui show window "D/W met inner:"
@ui key f1
@ui show window "D/W met inner:"
@ui key f3
=> db W (C/W D/W)
=> inner:
=> go:
=> C/W
=>          2Receiver    : C/W
=>           2=> Msg      : do:
=>                3Receiver    : 5
=>                3=> Msg      : +:
=>                3Arg         : 1
=>                3<= Reply    : 6
=>           2Arg         : 6
=>                3Receiver    : D/W
=>                3=> Msg      : show:
=>                3Arg         : met
=>                3Arg         : inner:
=> window TaviWClass "QUARN Browser"
=> window RichEdWClass "C/W met go:"
=> window InputBoxWClass "Msg Input to QUARN"
=> window RichEdWClass "D/W met inner:"
=> window RichEdWClass "D/W met inner:"
=>   rich 1001 "  [inner:   ?x =>\n    (SELF do: (?x +: 100) (?x *: 2))]\n" focused
=>     colour 22-54 255,0,0
=>                     4Receiver    : D/W
=>                     4=> Msg      : do:
=> window RichEdWClass "D/W met inner:"
=>   rich 1001 "  [inner:   ?x =>\n    (SELF do: (?x +: 100) (?x *: 2))]\n" focused
=>     colour 32-43 255,0,0
=> 2
