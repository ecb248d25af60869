# Arithmetic and comparisons whose operands are numbers written in the message, variables bound
# to one number, or a message's result. Integers are computed where they stand; every other
# case (another type, a zero divisor, a `*` binding, a name, a `,`) answers as the general path.
(`?a is: 7) (`?b is: 2) (?a +: ?b) (?a -: ?b) (?a *: ?b) (?a /: ?b) (?a %: ?b) (-7 %: ?b) (-7 /: ?b) (?a /: 0) (?a %: 0)
=> Division by zero
=> Remainder by zero
=> 7 2 9 5 14 3 1 -1 -3 NIL NIL
(`?l is: 5L) (`?f is: 1.5) (?l +: 1) (1 +: ?l) (?f *: 2) (2 -: ?f) (?f <: 2) (?l ==: 5) (?l ==: 5L) (5 ==: ?l) (?l <: 6) (5 <>: ?l)
=> 5L 1.5 6L 6L 3.00 0.5 TRUE TRUE TRUE TRUE TRUE NIL
(`*s is: 4) (*s +: 1) (`*s +1:) *s (?s +: 1)
=> 4 5 5 5 NIL
# In-place updates wrap; a change of type re-binds.
(`?n is: 2147483647) (`?n +1:) ?n (`?n -1:) ?n (`?n +=: ?n) (`?n -=: 1) ?n
=> 2147483647 -2147483648 -2147483648 2147483647 2147483647 -2 -3 -3
(`?n is: 5L) (`?n +1:) (`?n is: 5) (`?n +=: 2L) ?n (`?n +=: 0.5) ?n (`?m is: 1.5) (`?m +1:) (`?m -=: 1)
=> 5L 6L 5 7L 7L 7.5 7.5 1.5 2.5 1.5
# A message as the receiver: what it binds is seen by the argument.
(`?a is: 7) (`?b is: 2) ((?a -: ?b) ==: 5) ((?a -: ?b) +: 1) (((?a +: 1) *: 2) -: 1) ((?a -: ?b) <: ?b) ((?a *: ?b) ==: 14L) ((?a -: ?b) /: 0)
=> Division by zero
=> 7 2 TRUE 6 15 NIL TRUE NIL
(`?a is: 7) (`?b is: 2) (`?f is: 0.5) (`?l is: 3L) ((?a -: ?b) +: ?f) ((?a -: ?b) *: ?l) ((?a -: ?b) <: ?f) ((?a -: ?b) ==: ?l) ((?a -: ?b) %: 0) ((?a -: ?b) -: 1 `?t) ?t ((?a <: ?b) ==: ?b) ((?a +: 0) ==: 7)
=> Remainder by zero
=> 7 2 0.5 3L 5.5 15L NIL NIL NIL 4 4 NIL TRUE
((`?p is: 3) +: ?p) ((`?p is: 4) <: ?p) ((`?p is: 4) -: ?p 1) ((`?p is: 4) +: x)
=> Argument x of +: is not a number
=> 6 NIL -1 NIL
(`?a is: 7) (?a +: ,) (?a +: 1 , 2) (?a , +: 1) (`?a +1: 1) (`?a +=:) (?a +:) (?a <:) ((?a +: 1) +1:) ((1 2)' +: 1) ((1 2)' ==: (1 2)') (a <: b) (?a <: b)
=> Sequence must not end with ','
=> 7 NIL 2 1 8 NIL 8 NIL 10 NIL TRUE TRUE TRUE
# A trace switched on by the receiver shows the reply at the message's depth.
(`?a is: 2) (((TAVI trace_on: 9) count:) <: ?a) (TAVI trace_off:)
=>               3<= Reply    : T
=>           2<= Reply    : 1
=>      1<= Reply    : TRUE
=> 2 TRUE 0
# An arithmetic message leaves no current receiver for the unbound variables after it.
(db init:) (W1 mkw:) (TAVI/TAVI new: A) (A as: v : 7)
=> db W1 (A/W1) v
(`?k is: 1) ((A gv: v) , ?v) ((A gv: v) , (1 +: 2) , ?v) ((A gv: v) , (1 <: 2) , ?v) ((A gv: v) , (`?k +1:) , ?v) ((A gv: v) , ((A gv: v) +: 1))
=> 1 (7) NIL NIL NIL 8
=> Object DataBase is updated!
