# A method call's own bindings: SELF and the parameters of a plain `?x` pattern, more of them
# than a call keeps in its variable list's record, the body's own bindings beside them, a
# recursion in which every level keeps its own values, undo: inside a body, output parameters
# and local variables, a number as the selector, and the owner named in the trace lines (the
# receiver itself, then its father).
(db init:)
=> db
(W mkw:)
=> W
(TAVI/TAVI new: A/W)
=> (A/W)
(A/W new: B/W)
=> (B/W)
(A/W am: deep: `?n `?a `?b `?c `?d `?e `?f `?g => `((`?s is: (?a +: ?g)) , (`?t is: ((?n >: 0) if: then: (SELF deep: (?n -: 1) ?b ?c ?d ?e ?f ?g ?a) else: 0)) , (?s +: ?t)))
=> deep:
(A/W deep: 3 1 2 3 4 5 6 7)
=> 23
(A/W am: keep: `?n `?a `?b `?c `?d `?e `?f `?g => `((`?h is: ?n) , ((?n >: 0) if: then: (SELF keep: (?n -: 1) ?b ?c ?d ?e ?f ?g ?a)) , (?h ?a ?b ?c ?d ?e ?f ?g SELF)'))
=> keep:
(A/W keep: 2 1 2 3 4 5 6 7)
=> (2 1 2 3 4 5 6 7 A/W)
# A variable given as the argument is an output parameter; a variable the body binds for itself
# stays the method's.
(A/W am: give: `?x => `(?x is: 7))
=> give:
((A/W give: `?out) , ?out)
=> 7
(A/W am: fill: `?l => `(?l match: (42)'))
=> fill:
((A/W fill: `(?in)) , ?in)
=> 42
(A/W am: loc: `?x `?y => `((`?w is: ?x) , (?w +: ?y)))
=> loc:
((A/W loc: 1 2) , ?w)
=> NIL
(A/W am: und: `?x => `((undo: (`?x is: 99) (`?y is: 1)) , (`?z is: (SELF loc: ?x 1)) , (?x ?y ?z)'))
=> und:
(A/W und: 5)
=> (99 NIL 100)
(A/W am: 7 => seven)
=> 7
(A/W 7)
=> seven
(B/W am: me: `?x => `(SELF up: ?x))
=> me:
(A/W am: up: `?x => `(?x +: 1))
=> up:
(W trace_on:) (A/W trace_on:) (B/W trace_on:)
=> T T T
(TAVI trace_on:)
=>     1<= Reply    : T
=> T
(B/W me: 4)
=>     1Receiver    : B/W
=>      1=> Msg      : me:
=>      1M-Owner     : B/W
=>      1?x          : 4
=>           2Receiver    : B/W
=>           2=> Msg      : up:
=>           2M-Owner     : A/W
=>           2?x          : 4
=>                3Receiver    : 4
=>                3=> Msg      : +:
=>                3Arg         : 1
=>                3<= Reply    : 5
=>           2<= Reply    : 5
=>      1<= Reply    : 5
=> 5
(TAVI trace_off:)
=> 0
=> Object DataBase is updated!
