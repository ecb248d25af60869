# getcard: raw copies the text unchanged; without raw each $( ... )$ is evaluated and replaced
# by its printed value, and a backslash before $( keeps it as text (the backslash becomes a
# blank). Without a target the text goes to shtmp. Relative names are taken in the database
# directory, so the source beside it is "../src".
@env QUARNODB=catalogue
@file src sum $(3 +: 4)$ and \$(not an expression)$ end
(db init:) (W mkw:) (TAVI/TAVI new: notes.txt) (notes.txt mktextfile:) (notes.txt mkcard: e.crd "../src")
=> db W (notes.txt/W) notes.txt e.crd/W
(e.crd getcard: raw "raw") ("head -1 raw" shell:)
=> sum $(3 +: 4)$ and \$(not an expression)$ end
=> e.crd/W "head -1 raw"
(e.crd getcard: "cooked") ("head -1 cooked" shell:)
=> sum 7 and  $(not an expression)$ end
=> e.crd/W "head -1 cooked"
(e.crd getcard:) ("head -1 shtmp" shell:) (e.crd gv: outfile)
=> sum 7 and  $(not an expression)$ end
=> e.crd/W "head -1 shtmp" shtmp
=> Object DataBase is updated!
