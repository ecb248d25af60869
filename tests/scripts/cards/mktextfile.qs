# mktextfile: wants an existing object with the text extension; an existing text file is kept
# unless the console answers yes (with no terminal the answer is no).
@env QUARNODB=catalogue
@file one some text
(db init:) (W mkw:) (TAVI/TAVI new: `(notes notes.doc notes.txt))
=> db W (notes/W notes.doc/W notes.txt/W)
(notes mktextfile:) (notes.doc mktextfile:) (absent.txt mktextfile:)
=> top text object must have extention .txt
=> top text object must have extention .txt
=> top text object must have extention .txt
=> NIL NIL NIL
(notes.txt mktextfile:) (notes.txt mkcard: a.crd "../one") ("wc -c < W/notes.txt" shell:)
=> 1024
=> notes.txt a.crd/W "wc -c < W/notes.txt"
(notes.txt mktextfile:)
=> Cannot create text file W/notes.txt
=> File exists already! Overwrite? y/n:
=> NIL
("wc -c < W/notes.txt" shell:) (a.crd getcard: raw "out") ("head -1 out" shell:)
=> 1024
=> some text
=> "wc -c < W/notes.txt" a.crd/W "head -1 out"
(notes.txt mkcard: b.doc "../one") (notes mkcard: b.crd "../one")
=> Card object must have extention .crd
=> Receiver must have extention .txt
=> NIL NIL
=> Object DataBase is updated!
