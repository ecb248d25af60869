# An empty pair of brackets is NIL; lists nest.
() {} ( )
=> NIL NIL NIL
# A sub-list after an atom is printed with two spaces in front unless a list follows it.
`(a (b) c) `(a (b) (c) d) `(a (b))
=> (a  (b) c) (a (b) (c) d) (a (b))
# Either closing bracket ends either kind of list.
`(a b} `{a b)
=> (a b) (a b)
# A list may run over several lines.
(1 +:
  2
  3)
=> 6
# A quote behind a list evaluates its elements; a backquote before one keeps it as it is.
((1 +: 1) (2 +: 2))'
=> (2 4)
((1 +: 1) x) '
=> (2 x)
`((1 +: 1) x)
=> ((1 +: 1) x)
`(a b)'
=> (a b)'
# A quote behind something that is not a list stays a name of its own.
x '
=> x '
