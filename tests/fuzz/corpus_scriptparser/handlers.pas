type TR = record A, B: integer; end;
var r: TR; d: array of TR; n: integer; s: string;
function F(x: integer): integer;
begin
  if x > 0 then Exit(x * 2);
  Result := -1;
end;
begin
  SetLength(d, 2);
  with r, d[1] do begin A := F(3); B := A + 1; end;
  try
    try
      n := 1 div (n - n);
    except
      on E: EIntError do s := E.ClassName + E.Message;
      on EConvertError do raise;
    else
      n := 2;
    end;
    raise EListError.Create('x');
  except
    on E: Exception do if E is EListError then s := (E as Exception).Message;
  end;
end.
