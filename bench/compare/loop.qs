/* A counting loop of 200,000 passes without any send: the loop overhead of the send row. */
((`?i is: 0) , ((?i <: 200000) while: (`?i +1:)) , ?i)
