# load: refuses an unusable world name before it touches anything: the open database stays
# open. Any other failure comes after the open database has been closed (written back, its
# directory left for the parent): a directory that does not exist leaves no database open.
@env QUARNODB=catalogue
(db init:)
=> db
(db load: abcdefghijklm)
=> World name is too long
=> NIL
(x gaw:) (x getdir:) ("pwd" shell:)
=> <tmp>/db
=> TAVI db "pwd"
(nowhere load: TAVI)
=> Cannot enter the database directory nowhere
=> NIL
(x gaw:) (x getdir:) ("pwd" shell:)
=> Activate TAVI Browser and select a base!
=> <tmp>
=> NIL NIL "pwd"
# What the close wrote back is there when the database is opened again.
(db load: TAVI) (db init:)
=> init: a database is open already
=> db NIL
=> Update? yes                   ************ Bye Q U A R N ***********
