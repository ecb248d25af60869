# All 92 solutions of 8 queens, @N@ times; the queens placed so far are a list.
class Q:
    def ok(self, qs, c):
        d = len(qs)
        for k, q in enumerate(qs, 1):
            dist = d - k + 1
            if q == c or q - c == dist or c - q == dist:
                return False
        return True

    def place(self, qs):
        if len(qs) == 8:
            return 1
        s = 0
        for c in range(8):
            if self.ok(qs, c):
                s += self.place(qs + [c])
        return s


q = Q()
print(sum(q.place([]) for _ in range(@N@)))
