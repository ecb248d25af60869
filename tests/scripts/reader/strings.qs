# Strings keep their text as written; the empty string reads as NIL.
"abc" "" "a b"
=> "abc" NIL "a b"
"a\"b" "x\ny"
=> "a\"b" "x\ny"
# A line break inside a string is stored as \n.
"ab
cd" x
=> "ab\ncd" x
# Delimiters need no space around a string.
("s"x)'
=> ("s" x)
