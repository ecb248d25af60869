# A counting loop of @N@ passes that sums its counter; the sum is wrapped to 32 bits at the
# end, as QUARN's integers wrap at every step (the same result modulo 2**32).
i = 0
s = 0
while i < @N@:
    i += 1
    s += i
print((s + 2**31) % 2**32 - 2**31)
