# The scripts of init: build the new database and may give it its rights: permit: works while
# they run (the database has no password yet) and is refused again once init: is done, so a
# dump rebuilds the rights it records.
@env QUARNODB=catalogue
@file setup.qrs (Lab mkw:) (TAVI/TAVI new: Flask/Lab) (Flask/Lab as: v : 1)
@file setup.qrs (Flask/Lab permit: r--) (Flask/Lab permit: r-x slt v)
(db init: "../setup.qrs")
=> read permitted
=> write unpermitted
=> exec unpermitted
=> v read permitted
=> write unpermitted
=> exec permitted
=> db
(Flask/Lab permit: s) (Flask/Lab permit: s slt v)
=> r--  r-x
(Flask/Lab permit: rwx)
=> NIL
=> Object DataBase is updated!
