# elem: gives one element: a list's element alone, or one character of a text.
((a b c)' elem: 2)
=> b
(abc elem: 2)
=> b
# A digit taken out of a text is a number.
(a5c elem: 2)
=> 5
((a5c elem: 2) +: 1)
=> 6
((a b c)' elem: l)
=> c
((a b c)' elem: 4)
=> NIL
