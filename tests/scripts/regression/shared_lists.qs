# Lists read from variables share their elements with the binding instead of copying them, and
# pbef:, pat:, paft: and dat: near the front share the rest of the list. None of it shows: a
# change to one value never reaches another, and a value outlives the pool it was read from.
# An in-place update through *b makes a new list; ?a keeps its own.
(`?a is: (1 2 3)') (`?b is: ?a) (`*b +1:) ?a ?b
=> (1 2 3) (1 2 3) 2 (1 2 3) (2 2 3)
(`?a is: (1 2)') (`?b is: (?a pbef: f 0)) (`?a is: (?a pat: 1 x)) ?a ?b
=> (1 2) (0 1 2) (x 2) (x 2) (0 1 2)
# Every edit at one position from the front, positions beyond either end, and lists inserted.
(`?a is: (1 2 3)') (?a pbef: 2 x) (?a paft: 3 y) (?a paft: 1 y) (?a pat: 3 z) (?a dat: 2) (?a dat: 9) (?a pbef: 0 q) ((?a pbef: f (?a)') pbef: f ?a) ?a
=> (1 2 3) (1 x 2 3) (1 2 3 y) (1 y 2 3) (1 2 z) (1 3) (1 2 3) (1 2 3) ((1 2 3) ((1 2 3)) 1 2 3) (1 2 3)
(`?a is: (1)') (?a dat: 1) (?a pat: 1) (?a pbef: 1) ?a
=> (1) NIL NIL (1) (1)
# A value read before an undo: roll-back releases the pool it was read from stays whole.
(`?l is: (1 2 3)') ((?l pbef: f 0) concat: ((`?l is: x) undo: NIL)) ?l
=> (1 2 3) (0 1 2 3) NIL (1 2 3)
(`?l is: (1 2 3)') (`?m is: ?l) (`?i is: 0) ((?i <: 3) while: (`?l is: (?l pbef: f ?i)) (`?i +1:)) ?l ?m (?l tl: 3) (?l elem: l)
=> (1 2 3) (1 2 3) 0 3 (2 1 0 1 2 3) (1 2 3) (1 2 3) 3
# A method's result read from its own variables outlives the method's variable list.
@env QUARNODB=catalogue
(db init:) (W mkw:) (TAVI/TAVI new: A/W)
=> db W (A/W)
(A/W am: grow: `?n => `((`?l is: (a b c)') , (`?l is: (?l pbef: f ?n)) , ?l))
=> grow:
(`?r is: (A/W grow: 1)) ?r (?r count:) (A/W grow: (A/W grow: 2))
=> (1 a b c) (1 a b c) 4 ((2 a b c) a b c)
# Results of several calls, each read from its own call's variables, lie side by side in one
# block, which then keeps every one of those lists alive after their calls have ended.
(`?p is: ((A/W grow: 1) (A/W grow: 2) ((A/W grow: 3) pbef: f 0))') (?p count:) (A/W grow: 4) ?p
=> ((1 a b c) (2 a b c) (0 3 a b c)) 3 (4 a b c) ((1 a b c) (2 a b c) (0 3 a b c))
=> Object DataBase is updated!
