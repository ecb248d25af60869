# The first faulty line of an event script stops the session with its line and status 2; the
# lines after it never run.
@ui eval "(1 +: 1)"
@ui click 9002 row 3
@ui eval "(2 +: 2)"
@exit 2
=> 2
=> session.ui:2: the window "                                          Welcome to                        " has no control 9002
