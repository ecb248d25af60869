# scan: with a name or NIL as source reads the next line of standard input.
# "line": the words of one line as strings.
(NIL scan: line)
  the  quick brown
=> "the" "quick" "brown"
# "quote": the line cut at spaces into strings of at most 125 characters, spaces kept inside.
(stdin scan: quote)
hello   world  again
=> "hello   world  again"
# Otherwise one expression is read, unevaluated; it may span lines, and the rest of the line it
# ends on comes with it.
(NIL scan:)
(1 +: 2
 3) four
=> (1 +: 2 3) four
# Arguments after the mode are targets, bound in the caller's list.
(NIL scan: line `*w) *w
x y z
=> "x" "y" "z" "x" "y" "z"
(NIL scan: `?e) ?e
(a b)
=> (a b) (a b)
# The line after the scanned one is read by the driver as usual.
(NIL scan: line)
consumed
(1 +: 1)
=> "consumed"
=> 2
# A mode that can be neither a mode name nor a target is refused.
(NIL scan: 5)
=> scan: the mode is not usable
=> NIL
