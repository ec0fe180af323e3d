label 1;
function F(n: integer): int64; forward;
function F(n: integer): int64; begin if n < 2 then Result := 1 else Result := n * F(n - 1); end;
procedure P(var x: integer; const y: string); var i: integer; begin for i := 1 to Length(y) do x := x + Ord(y[i]); end;
var x: integer; e: extended; f: _double;
begin
  try x := Twice(F(5)); P(x, 'ab'); e := 1.5 / 3; f := e; except raise; end;
  case x of 1..3: x := 0; else x := 1; end;
  while x < 100 do begin x := x * 2; if x > 50 then break; end;
  repeat Dec(x) until x <= 0; goto 1;
  1: x := StrToIntDef(Format('%d', [x]), 0);
end.
