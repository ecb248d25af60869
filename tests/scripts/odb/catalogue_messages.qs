# load: inside an undoable step is refused with message 264 and changes nothing; the primitive
# trace shows new: by message 334 and narc: by 331.
@env QUARNODB=catalogue
(db init:) (W mkw:)
=> db W
(1 undo: (db load: W) 1) (x gaw:)
=> load: is not allowed inside an undoable step
=> NIL W
(x test_on: 0) (TAVI/TAVI new: `(A B)) (A narc: B) (x test_off: 0)
=> new:
=> narc:
=> x (A/W B/W) (A/W) x
=> Object DataBase is updated!
