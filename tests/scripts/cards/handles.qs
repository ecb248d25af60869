# A card's source and getcard:'s target can be file handle values (from fopen:); a closed
# handle is refused.
@env QUARNODB=catalogue
@file src text from a stream
(db init:) (W mkw:) (TAVI/TAVI new: notes.txt) (notes.txt mktextfile:)
=> db W (notes.txt/W) notes.txt
(1 do: (`?h is: ("../src" fopen: r)) ok) (notes.txt mkcard: h.crd ?h) (1 do: (?h fclose:) ok)
=> ok h.crd/W ok
(1 do: (`?o is: ("dst" fopen: write)) ok) (h.crd getcard: raw ?o) (1 do: (?o fclose:) ok) ("head -1 dst" shell:)
=> text from a stream
=> ok h.crd/W ok "head -1 dst"
(1 do: (`?o is: ("dst" fopen: write)) (?o fclose:) ok) (h.crd getcard: raw ?o)
=> Wrong File pointer 769l!
=> ok NIL
=> Object DataBase is updated!
