// SPDX-License-Identifier: MIT
  // The list prints only what its box shows, so a print takes a copy of the whole listing,
  // numbered as the list numbers it and with the failing line marked, made as the print
  // starts and let go when it ends. The file name, as the ファイル名 box shows it, heads it,
  // so that a printed hand-in says whose it is. The print style may also come into force with
  // no print event (a tool's print preview), so its coming and going make and drop the copy too.
  const printListing = $("printListing");
  function makePrintCopy() {
    const failing = [...backdrop.children].findIndex((row) => row.className === "marked");
    const all = withoutMarks(memo.value).split("\n");
    // The line break that ends the last line starts no line of its own.
    if (all.length > 1 && all[all.length - 1] === "") all.pop();
    const heading = document.createElement("h2");
    heading.textContent = $("Edit1").value;
    const rows = all.map((text, i) => {
      const row = document.createElement("div");
      const number = document.createElement("span");
      number.textContent = String(i + 1);
      const line = document.createElement("span");
      line.textContent = text;
      row.append(number, line);
      if (i === failing) row.className = "marked";
      return row;
    });
    printListing.style.setProperty("--print-digits", `${String(all.length).length}ch`);
    printListing.replaceChildren(heading, ...rows);
  }
  const dropPrintCopy = () => printListing.replaceChildren();
  window.addEventListener("beforeprint", makePrintCopy);
  window.addEventListener("afterprint", dropPrintCopy);
  window.matchMedia("print").addEventListener("change", (event) => (event.matches ? makePrintCopy() : dropPrintCopy()));
