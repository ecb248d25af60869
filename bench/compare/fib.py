# fib(@N@) as a recursive method of an object.
class M:
    def fib(self, n):
        if n < 2:
            return n
        return self.fib(n - 1) + self.fib(n - 2)


print(M().fib(@N@))
