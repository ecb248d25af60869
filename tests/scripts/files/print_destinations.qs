# print: writes in display mode to standard output for NIL and for names; its result is the empty
# name, so the echo adds only the line end.
(NIL print: (a "b" 5L)')
=> (a b 5)
(somewhere print: "x\ty")
=> x	y
# A (format no) directive switches to the re-readable form for the values after it.
(NIL print: (format no)' (a "b" 5L)')
=> (a "b" 5L)
(NIL print: "before" (format no)' "after")
=> before "after"
# (format yes obj) hands back the destination instead of the empty name (echoed after the
# blank that separates x from the directive).
(dest print: x (format yes obj)')
=> x dest
# Without values nothing is printed and the result is NIL.
(NIL print:)
=> NIL
# stderr is its own destination.
(stderr print: "to the error stream\n")
=> to the error stream
# A string names a file written with exactly the printed text: no line feed is added.
("out.txt" print: "hello" 1 2.5)
("wc -c < out.txt" shell:)
=> 11
=> "wc -c < out.txt"
("out.txt" print: "line\n")
("od -c out.txt" shell:)
=> 0000000   l   i   n   e  \n
=> 0000005
=> "od -c out.txt"
# A file that cannot be opened gives NIL with its message.
("no/such/dir/x.txt" print: a)
=> print: Error opening File no/such/dir/x.txt
=> NIL
# A destination that is neither a name, a string nor a file handle is refused.
(5 print: a)
=> print: the destination is not usable
=> NIL
