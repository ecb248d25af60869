# A card's text fills 508-byte blocks; a short last piece is followed by a blank and the byte
# 255, a text of exactly 508 bytes has no marker. (Each source line below ends in a line feed.)
@env QUARNODB=catalogue
@file t100 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
@file t508 bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb
(db init:) (W mkw:) (TAVI/TAVI new: notes.txt) (notes.txt mktextfile:) (notes.txt gv: eofbnr)
=> db W (notes.txt/W) notes.txt 0L
(notes.txt mkcard: a.crd "../t100") (a.crd gv: fpos) (a.crd gv: lpos)
=> a.crd/W 0L 0L
("od -An -tu1 -j103 -N4 W/notes.txt | xargs" shell:)
=> 10 32 255 32
=> "od -An -tu1 -j103 -N4 W/notes.txt | xargs"
(notes.txt mkcard: b.crd "../t508") (b.crd gv: fpos) (notes.txt gv: eofbnr)
=> b.crd/W 1L 2L
("od -An -tu1 -j1019 -N5 W/notes.txt | xargs" shell:) ("od -An -tu1 -v -j516 -N508 W/notes.txt | grep -c 255" shell:)
=> 98 98 98 98 10
=> 0
=> "od -An -tu1 -j1019 -N5 W/notes.txt | xargs" "od -An -tu1 -v -j516 -N508 W/notes.txt | grep -c 255"
(b.crd getcard: raw "out") ("wc -c < out" shell:) (a.crd getcard: raw "out") ("wc -c < out" shell:)
=> 508
=> 101
=> b.crd/W "wc -c < out" a.crd/W "wc -c < out"
(a.crd gv: textfile) (a.crd gv: outfile) (a.crd gv: txtstat) (a.crd obidx: sup)
=> notes.txt/W out MODIFIED (notes.txt/W)
=> Object DataBase is updated!
