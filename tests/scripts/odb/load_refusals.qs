# A refused load: changes nothing: the open database stays open.
@env QUARNODB=catalogue
(db init:)
=> db
(db load: abcdefghijklm)
=> World name is too long
=> NIL
(nowhere load: TAVI)
=> Cannot enter the database directory nowhere
=> NIL
(x gaw:) (x getdir:)
=> TAVI db
(db init:)
=> init: a database is open already
=> NIL
=> Object DataBase is updated!
