# A counting loop of 200,000 passes without any call: the interpreter's loop overhead.
i = 0
while i < 200000:
    i += 1
print(i)
