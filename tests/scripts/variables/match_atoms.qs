# Names and strings match as globs: ? one character, * any run.
(hello match: h*o) (hello match: h?o) (hello match: h?llo)
=> hello NIL hello
("hello" match: "h*") ("hello" match: "h?")
=> "hello" NIL
# Numbers of one type must be equal.
(5 match: 5) (5 match: 6) (1.5 match: 1.5) (7L match: 7L)
=> 5 NIL 1.5 7L
# Values of different types compare as names: numbers by their text, strings without quotes.
(5 match: "5") ("abc" match: abc) (abc match: "abc") (5 match: 5L) (15 match: 1*)
=> 5 "abc" abc 5 15
("hello" match: h*) (5 match: "6") ("abc" match: abd) (5 match: a5)
=> "hello" NIL NIL NIL
# NIL on either side gives NIL.
(NIL match: NIL) (a match: NIL)
=> NIL NIL
