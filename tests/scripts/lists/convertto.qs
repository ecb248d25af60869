# convertto: changes the case of ASCII letters.
(Hello convertto: other)
=> hELLO
(Hello convertto: upper)
=> HELLO
(Hello convertto: lower)
=> hello
(Hello convertto: sideways)
=> NIL
