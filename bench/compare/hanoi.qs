/* Towers of Hanoi with @N@ discs; every move is a send of step:, which counts it in a slot. */
(db init:)
(Bench mkw:)
(TAVI/TAVI new: H/Bench)
(H/Bench as: moves : 0)
(H/Bench am: step: => `(SELF pv: moves (*moves +: 1)))
(H/Bench am: move: `?n `?a `?b `?c => `((?n >: 0) if: then: ((SELF move: (?n -: 1) ?a ?c ?b) , (SELF step:) , (SELF move: (?n -: 1) ?c ?b ?a))))
((H/Bench move: @N@ a b c) , (H/Bench gv: moves))
