# init: runs its start-up script after the system classes (a relative name is taken in the new
# database directory, so the script beside it is "../setup.qrs"); getdir: opens a database while
# none is open.
@env QUARNODB=catalogue
@file setup.qrs (Lab mkw:)
@file setup.qrs (TAVI/TAVI new: `(Flask/Lab Tube/Lab))
@file setup.qrs /* a comment between the expressions */ (Tube narc: Flask)
(db init: "../setup.qrs")
=> db
(x gaw:) (Lab gow:) (Tube obidx: sup)
=> Lab (Flask/Lab Tube/Lab) (Flask/Lab TAVI/TAVI)
(x close:)
=> x
=> Object DataBase is updated!
