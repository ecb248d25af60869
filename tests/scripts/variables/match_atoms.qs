# Names and strings match as globs: ? one character, * any run.
(hello match: h*o) (hello match: h?o) (hello match: h?llo)
=> hello NIL hello
("hello" match: "h*") ("hello" match: h*)
=> "hello" NIL
# Numbers of one type must be equal; of different types they compare as their texts.
(5 match: 5) (5 match: 6) (5 match: 5L) (15 match: 1*) (1.5 match: 1.5)
=> 5 NIL 5 15 1.5
# NIL on either side gives NIL.
(NIL match: NIL) (a match: NIL)
=> NIL NIL
