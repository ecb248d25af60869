# Primes below @N@, 20 times, the flags in attributes f2 ... of one object.
class S:
    def sieve(self, n):
        for i in range(2, n):
            setattr(self, "f" + str(i), 1)
        c = 0
        for i in range(2, n):
            if getattr(self, "f" + str(i)) == 1:
                c += 1
                for j in range(i * i, n, i):
                    setattr(self, "f" + str(j), 0)
        return c


s = S()
print(sum(s.sieve(@N@) for _ in range(20)))
