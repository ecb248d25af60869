# scan: with a string reads from the file of that name, which is closed again afterwards, so
# every scan: of a name starts at the file's beginning.
@file words.txt alpha beta
@file words.txt second line
("words.txt" scan: line)
=> "alpha" "beta"
("words.txt" scan: line)
=> "alpha" "beta"
("words.txt" scan:)
=> alpha beta
# "line" skips empty lines; "quote" gives the two characters \ and n for one.
@file gaps.txt
@file gaps.txt
@file gaps.txt after   the gap
("gaps.txt" scan: line)
=> "after" "the" "gap"
("gaps.txt" scan: quote)
=> "\n"
# A file that does not exist, and a directory, give NIL with message 391.
("missing.txt" scan: line)
=> Not a position (integer, f or l), or a file that cannot be opened
=> NIL
@file sub/inner.txt x
("sub" scan: line)
=> Not a position (integer, f or l), or a file that cannot be opened
=> NIL
# The last line of a file without a final line feed is read whole; after it comes NIL.
("printf 'one two' > nofeed.txt" shell:)
=> "printf 'one two' > nofeed.txt"
("nofeed.txt" scan: line) ("nofeed.txt" scan: quote) ("nofeed.txt" scan:)
=> "one" "two" "one two" one two
# An empty file gives NIL in every mode.
("printf '' > empty.txt" shell:)
=> "printf '' > empty.txt"
("empty.txt" scan: line) ("empty.txt" scan: quote) ("empty.txt" scan:)
=> NIL NIL NIL
# A syntax error in an expression gives NIL with message 27.
@file bad.txt "unclosed
("bad.txt" scan:)
=> Syntax error: input skipped to the end of the line (or start-up file)
=> NIL
# An expression that never closes gives NIL with message 427.
@file open.txt (a (b
("open.txt" scan:)
=> scan: the expression cannot be read
=> NIL
