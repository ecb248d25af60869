# While a database is open its directory is the working directory: init: and load: enter it,
# and relative names of files (mkcard:, getcard:, print:, frew:, scan:, fopen:, shell:) are
# taken there, so a file beside the database directory is "../name". The catalogue keeps
# absolute paths and stays where QUARNODB named it at the start.
@env QUARNODB=catalogue
@file s.txt card text beside the database
@file in.txt (a b c)
@file t.txt sum $(1 +: 2)$
(db init:) ("pwd" shell:)
=> <tmp>/db
=> db "pwd"
("cat ../catalogue/ODB.qrn" shell:)
=> <tmp>/db
=> "cat ../catalogue/ODB.qrn"
(W mkw:) (TAVI/TAVI new: notes.txt) (notes.txt mktextfile:) (notes.txt mkcard: c1.crd "../s.txt")
=> W (notes.txt/W) notes.txt c1.crd/W
(c1.crd getcard: raw "card.out") ("p.out" print: "printed\n") ("../t.txt" frew: "t.out")
=> c1.crd/W  "../t.txt"
("../in.txt" scan: x) (1 do: (`?h is: ("../in.txt" fopen: r)) (?h scan: x))
=> (a b c) (a b c)
("cat card.out p.out t.out" shell:)
=> card text beside the database
=>  printed
=> sum 3
=> "cat card.out p.out t.out"
# save: stays in the directory; load: of the open database closes it, which leaves for the
# parent, and takes its relative name from there.
(x save:) ("pwd" shell:)
=> <tmp>/db
=> x "pwd"
(db load: W) ("pwd" shell:) (c1.crd gv: textfile)
=> <tmp>/db
=> db "pwd" notes.txt/W
# The parent of a database two levels down is the directory above it, not the start.
(nowhere load: W) (sub/inner init:) ("pwd" shell:)
=> Cannot enter the database directory nowhere
=> <tmp>/sub/inner
=> NIL sub/inner "pwd"
(sub/inner load: TAVI) ("pwd" shell:)
=> Cannot enter the database directory inner
=> <tmp>/sub
=> NIL "pwd"
(inner load: TAVI) ("pwd" shell:)
=> <tmp>/sub/inner
=> inner "pwd"
=> Update? yes                   ************ Bye Q U A R N ***********
