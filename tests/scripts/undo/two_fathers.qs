# Undoing a step that deleted an object with two fathers brings it back with both arcs and its
# old slots and methods; so does undoing a darc: that removed an object's last father.
@env QUARNODB=catalogue
(db init:) (W mkw:) (TAVI/TAVI new: `(P Q)) (P new: E) (E narc: Q) (E as: s : 12) (E am: m `?x => `?x) (Q new: F)
=> db W (P/W Q/W) (E/W) (E/W) s m (F/W)
(1 undo: (E delob:) (E/W obidx:) NIL)
=> NIL
(E obidx:) (E gs: s) (E gm: m) (P obidx: son) (Q obidx: son)
=> ((P/W Q/W) NIL (m) (s)) (E/W as: s : 12) (E/W am: m ?x => ?x) (E/W) (E/W F/W)
(E darc: P) (1 undo: (E darc: Q) (E/W obidx:) NIL) (E obidx: sup) (E gv: s)
=> E/W NIL (Q/W) 12
=> Object DataBase is updated!
