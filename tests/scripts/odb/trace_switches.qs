# The trace and error switches of worlds and objects answer T, or 0 for off.
@env QUARNODB=catalogue
(db init:)
=> db
(Zoo mkw:) (TAVI/TAVI new: `(A B))
=> Zoo (A/Zoo B/Zoo)
(Zoo gettrace:) (Zoo trace_on:) (Zoo gettrace:) (x tracedworlds:)
=> 0 T T (Zoo)
(Zoo error_off:) (x tracedworlds:)
=> 0 NIL
(A/Zoo trace_on:) (A/Zoo gettrace:) (B/Zoo gettrace:) (Zoo tracedobjects:)
=> T T 0 (A/Zoo)
(A/Zoo trace_off:) (Zoo tracedobjects:)
=> 0 NIL
# A name without a world part names a world.
(A gettrace:)
=> World A is not registered
=> NIL
(TAVI gettrace:) (TAVI/TAVI gettrace:)
=> 0 0
(abcdefghijklm trace_on:)
=> No World trace. It is too long!
=> NIL
=> Object DataBase is updated!
