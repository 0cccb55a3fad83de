
(function () {
  var box = document.getElementById("filterbox");
  var input = document.getElementById("filter");
  var shown = document.getElementById("shown");
  var found = document.getElementById("found");
  // Neither letter case nor where the listing broke a description into
  // lines counts, so a phrase across a break is found.
  function plain(text) { return text.replace(/\s+/g, " ").trim().toLowerCase(); }
  // Control characters but the tab show as the pages show them.
  function showable(text) { return text.replace(/[\u0000-\u0008\u000a-\u001f\u007f]/g, "\ufffd"); }
  var rows = [].slice.call(document.querySelectorAll("tbody tr"));
  var sections = [].slice.call(document.querySelectorAll("section:not(#found)"));
  // A file's row is searched by its name and description, the first and
  // the last cell; an area's row by its name.
  var texts = rows.map(function (row) {
    var cells = row.cells;
    return plain(row.closest(".files") ? cells[0].textContent + " " + cells[cells.length - 1].textContent
                                       : row.querySelector(".name a").textContent);
  });
  var units = ["KB", "MB", "GB", "TB", "PB"];
  // As the pages write sizes: "812 bytes", "2.3 MB", "85 KB".
  function sizetext(bytes) {
    if (bytes < 1024) return bytes + (bytes === 1 ? " byte" : " bytes");
    var unit = 1024, at = 0;
    while (at < units.length - 1 && bytes >= unit * 1024) { unit *= 1024; at++; }
    var tenths = Math.floor(bytes / unit) * 10 + Math.floor((bytes % unit * 10 + unit / 2) / unit);
    if (tenths < 100) return Math.floor(tenths / 10) + "." + tenths % 10 + " " + units[at];
    var whole = Math.floor((bytes + unit / 2) / unit);
    return whole >= 1024 && at < units.length - 1 ? "1.0 " + units[at + 1] : whole + " " + units[at];
  }
  function cell(row, text) {
    var td = row.insertCell();
    td.textContent = text;
    return td;
  }
  // A file's name, which a narrow column breaks only between its words or
  // where its extension begins, linked to where it is downloaded if it is.
  function namecell(row, hit) {
    var into = row.insertCell();
    if (hit.url) {
      into = into.appendChild(document.createElement("a"));
      into.href = hit.url;
    }
    var dot = hit.name.lastIndexOf(".");
    if (dot > 0) {
      into.appendChild(document.createTextNode(hit.name.slice(0, dot)));
      into.appendChild(document.createElement("wbr"));
    }
    into.appendChild(document.createTextNode(hit.name.slice(Math.max(dot, 0))));
  }
  var most = 200, files = null, loading = false, failed = false;
  function load() {
    loading = true;
    fetch("files.json").then(function (reply) {
      if (!reply.ok) throw new Error(reply.statusText);
      return reply.json();
    }).then(function (board) {
      files = [];
      board.areas.forEach(function (area) {
        var name = /[^ ]/.test(area.name) ? showable(area.name) : "Area " + area.number;
        area.files.forEach(function (file) {
          var hit = {name: showable(file.name), url: file.url, size: file.size, date: file.date, isnew: file.new,
                     number: +area.number, area: name, description: file.description.map(showable).join("\n")};
          hit.text = plain(hit.name + " " + hit.description);
          files.push(hit);
        });
      });
      update();
    }, function () {
      failed = true;
      update();
    });
  }
  // The files of every area that hold `want`, the first `most` of them.
  function search(want) {
    found.hidden = !want;
    if (!want) return;
    var said = document.getElementById("foundcount");
    var body = found.querySelector("tbody");
    body.textContent = "";
    if (!files) {
      said.textContent = failed ? "The files of all areas can't be searched here: files.json didn't load " +
                                  "(pages opened from a disk can't load it). Area names are filtered."
                                : "Searching the files of all areas\u2026";
      if (!loading) load();
      return;
    }
    var hits = files.filter(function (hit) { return hit.text.indexOf(want) >= 0; });
    hits.slice(0, most).forEach(function (hit) {
      var row = body.insertRow();
      namecell(row, hit);
      var size = cell(row, sizetext(hit.size));
      if (hit.size >= 1024) size.title = hit.size.toLocaleString("en") + " bytes";
      cell(row, hit.date);
      var mark = row.insertCell();
      if (hit.isnew) {
        var span = mark.appendChild(document.createElement("span"));
        span.className = "new";
        span.textContent = "new";
      }
      var link = row.insertCell().appendChild(document.createElement("a"));
      link.href = "area-" + hit.number + ".html?q=" + encodeURIComponent(input.value.trim());
      link.textContent = hit.area;
      cell(row, hit.description);
    });
    said.textContent = hits.length + (hits.length === 1 ? " file" : " files") + " found" +
                       (hits.length > most ? ", the first " + most + " shown." : ".");
  }
  function update() {
    var want = plain(input.value);
    var count = 0;
    rows.forEach(function (row, i) {
      row.hidden = texts[i].indexOf(want) < 0;
      if (!row.hidden) count++;
    });
    sections.forEach(function (section) {
      section.hidden = !section.querySelector("tbody tr:not([hidden])");
    });
    shown.textContent = want ? count + " of " + rows.length + (found ? " areas shown" : " shown") : "";
    if (found) search(want);
  }
  box.hidden = false;
  input.addEventListener("input", function () {
    update();
    try {
      history.replaceState(null, "", input.value ? "?q=" + encodeURIComponent(input.value) : location.pathname);
    } catch (e) {
      // Pages opened from a disk may not change their address; the search works all the same.
    }
  });
  var asked = new URLSearchParams(location.search).get("q");
  if (asked) {
    input.value = asked;
    update();
  }
})();
