var d: array of integer;
procedure P(var x: integer); begin SetLength(d, 0); x := 5; end;
begin SetLength(d, 1); P(d[0]); end.