# Undo brings back a deleted object with its compiled properties, whose image blocks stay its
# own: objects written later do not take them, and the values survive a reload.
@env QUARNODB=catalogue
(db init:) (W mkw:) (TAVI/TAVI new: `(A K)) (A as: x : 7) (A am: m: => `(SELF gv: x)) (A compile: met) (x save:)
=> db W (A/W K/W) x m: (m:) x
# K is compiled but never written before its deletion.
(K as: s : "kkkk") (K compile: slt) (1 undo: (A delob:) (K delob:) NIL) (A m:) (K gv: s) (A obidx: met)
=> s (s) NIL 7 "kkkk" (m:)
(x save:) (TAVI/TAVI new: `(B C)) (B as: y : "bbbbbbbbbbbbbbbbbbbbbbbb") (B compile: slt) (C am: c: => "cccccccc") (C compile: met) (x save:)
=> x (B/W C/W) y (y) c: (c:) x
(db load: W) (A m:) (A gm: m:) (K gv: s) (B gv: y) (C c:)
=> db 7 (A/W am: m: => (SELF gv: x)) "kkkk" "bbbbbbbbbbbbbbbbbbbbbbbb" "cccccccc"
# A committed deletion gives the blocks back; the other objects keep theirs.
(1 undo: (A delob:) (K delob:) x) (TAVI/TAVI new: E) (E as: y : "eeeeeeeeeeee") (E compile: slt) (x save:)
=> x (E/W) y (y) x
(db load: W) (B gv: y) (C c:) (E gv: y) (A m:)
=> db "bbbbbbbbbbbbbbbbbbbbbbbb" "cccccccc" "eeeeeeeeeeee" NIL
=> Update? yes                   ************ Bye Q U A R N ***********
