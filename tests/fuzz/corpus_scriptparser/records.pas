type TR = record RecCount: integer; F: string; end; TC = (cA, cB); TS = set of TC;
var r: TR; s: TS; a: array[1..3] of integer; d: array of string;
begin r.RecCount := 1; r.F := 'x' + #13#10; s := [cA]; if cB in s then a[1] := 2; SetLength(d, 2); d[1] := Copy(r.F, 1, 1); end.
