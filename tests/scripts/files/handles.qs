# fopen: gives a file handle (a long); print:, scan: and fclose: take it. Only the first
# character of the mode counts. Handles name a slot and its generation: closing a handle makes
# the next handle of the same slot a different number.
(`?h is: ("data.txt" fopen: write)) (?h print: "one" 2 (c d)') (?h print: "\n") (?h fclose:)
=> 257L   257L
("cat data.txt" shell:)
=> one 2 (c d)
=> "cat data.txt"
# A handle keeps its position between reads; reading past the end gives NIL.
@file two.txt first line
@file two.txt x
@file two.txt hello   world
("two.txt" fopen: r `?h) (?h scan: line) (?h scan:) (?h scan: quote) (?h scan: line) (?h fclose:)
=> 513L "first" "line" x "hello   world" NIL 513L
# Appending with mode a.
("data.txt" fopen: a `?h) (?h print: "more\n") (?h fclose:)
=> 769L  769L
("cat data.txt" shell:)
=> one 2 (c d)
=> more
=> "cat data.txt"
# A closed handle is no longer a handle: fclose: refuses it with message 381 and NIL.
("data.txt" fopen: r `?h) (?h fclose:) (?h fclose:)
=> fclose: needs a single open file handle
=> 1025L 1025L NIL
# A long that is not an open handle fails print: and scan: with "Wrong File pointer".
(5L print: x)
=> Wrong File pointer 5l
=> Evaluation failed
(257L scan: line)
=> Wrong File pointer 257
=> Evaluation failed
(5 fclose:)
=> fclose: needs a single open file handle
=> NIL
# fopen: refuses a missing name or mode, a mode other than a, r or w, and a failing open.
("data.txt" fopen:)
=> fopen: needs a file name and a mode a, r or w
=> NIL
("data.txt" fopen: q)
=> fopen: needs a file name and a mode a, r or w
=> NIL
("missing.txt" fopen: r)
=> fopen: needs a file name and a mode a, r or w
=> NIL
("." fopen: r)
=> fopen: needs a file name and a mode a, r or w
=> NIL
