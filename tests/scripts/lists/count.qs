# count: counts elements, cells or characters.
((a b c)' count:)
=> 3
(hello count:)
=> 5
(NIL count:)
=> 0
((a concat: b) count:)
=> 2
