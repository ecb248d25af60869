# The methods behind the Browser's "My Edi =>" and "My Edi <=", which every object inherits from
# TAVI/TAVI, on the demonstration database. edit-tmp writes the message that recreates a method
# or slot into edtmp, readable back as written; after an edit there, eval-tmp defines it again.
@env QUARNODB=catalogue
("cp $ERROR/demo.qrs ." shell:)
(db init: "../demo.qrs")
=> "cp $ERROR/demo.qrs ."
=> db
(Counter/Demo edit-tmp met inc:) ("cat edtmp" shell:)
=> (Counter/Demo am: inc: `?n =>
=>   `(SELF pv: count
=>    (*count +: ?n))
=> )
=> "edtmp" "cat edtmp"
("sed -i s/+:/-:/ edtmp" shell:) (Counter/Demo eval-tmp) (Counter/Demo inc: 5)
=> "sed -i s/+:/-:/ edtmp" inc: -5
(Counter/Demo edit-tmp slt count) ("sed -i s/-5/42/ edtmp" shell:) (Counter/Demo eval-tmp) (Counter/Demo value:)
=> "edtmp" "sed -i s/-5/42/ edtmp" count 42
# Only a definition of the receiver's own method or slot is taken back; anything else is
# refused and changes nothing. No file is written for a property the object does not have.
(Divirizav/SHOW eval-tmp)
=> edtmp holds no method or slot definition of Divirizav/SHOW
=> NIL
("edtmp" print: "(Counter/Demo pv: count 0)")
(Counter/Demo eval-tmp) (Counter/Demo value:)
=> edtmp holds no method or slot definition of Counter/Demo
=> NIL 42
(Counter/Demo edit-tmp met nosuch:) (Counter/Demo edit-tmp foo inc:) ("cat edtmp" shell:)
=> method nosuch: not found in Counter/Demo
=> (Counter/Demo pv: count 0)NIL NIL "cat edtmp"
# edit-card writes a card's stored text, its $( )$ expressions unexpanded, into tmpcard;
# eval-card stores tmpcard back as the card's text, keeping the card's fathers and slots.
("src" print: "Count: $(Counter/Demo value:)$ so far")
(TAVI/TAVI new: notes.txt/Demo) (notes.txt/Demo mktextfile:) (notes.txt/Demo mkcard: c.crd/Demo "src") (c.crd/Demo narc: Counter/Demo)
=> (notes.txt/Demo) notes.txt/Demo c.crd/Demo (c.crd/Demo)
(c.crd/Demo edit-card) ("cat tmpcard" shell:)
=> Count: $(Counter/Demo value:)$ so far c.crd/Demo "cat tmpcard"
("sed -i s/so/by/ tmpcard" shell:) (c.crd/Demo eval-card) (c.crd/Demo getcard: "out") ("cat out" shell:)
=> Count: 42 by far  "sed -i s/so/by/ tmpcard" c.crd/Demo c.crd/Demo "cat out"
(c.crd/Demo obidx: sup) (c.crd/Demo -gv: textfile)
=> (Counter/Demo notes.txt/Demo) notes.txt/Demo
# Sent to an object that is not a card, both answer NIL.
(Counter/Demo eval-card) (Counter/Demo edit-card)
=> Card object must have extention .crd
=> NIL NIL
=> Object DataBase is updated!
