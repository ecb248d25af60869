# delcard: gives the card's blocks back to the text file's free chain; the next card takes
# them before the file grows.
@env QUARNODB=catalogue
@file one first card
@file two second card
(db init:) (W mkw:) (TAVI/TAVI new: notes.txt) (notes.txt mktextfile:)
=> db W (notes.txt/W) notes.txt
(notes.txt mkcard: a.crd "../one") (notes.txt mkcard: b.crd "../two") (notes.txt gv: eofbnr)
=> a.crd/W b.crd/W 2L
(a.crd delcard:) (a.crd/W obidx:) (notes.txt obidx: son)
=> a.crd/W NIL (b.crd/W)
(notes.txt mkcard: c.crd "../two") (c.crd gv: fpos) (notes.txt gv: eofbnr)
=> c.crd/W 0L 2L
(c.crd getcard: raw "out") ("head -1 out" shell:)
=> second card
=> c.crd/W "head -1 out"
(a.crd delcard:)
=> No object of the card
=> NIL
=> Object DataBase is updated!
