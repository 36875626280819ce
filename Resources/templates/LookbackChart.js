// The look-back's bars: budget against expenses for each expense type. The template calls
// drawLookbackChart with one object per type ({ budgetType, budget, expense }), the types' captions
// by their English names, the colour scheme and the device ("phone" or "tablet"). With nothing budgeted or spent the page shows its
// no-data text instead. The chart is kept as window.lookbackChart (null with no data).
function drawLookbackChart(canvas, rows, captions, scheme, device) {
  var look = device === 'tablet' ? { font: 13, tickFont: 12 } : { font: 11, tickFont: 10 };
  var empty = rows.every(function (r) { return r.budget === 0 && r.expense === 0; });
  if (empty) {
    canvas.parentNode.style.display = 'none';
    document.getElementById('empty').style.display = 'block';
    window.lookbackChart = null;
    return;
  }
  var colors = scheme === 1 ? ['#ff9500', '#ff3a30'] : ['#34aadc', '#ff3a30'];
  window.lookbackChart = new Chart(canvas, {
    type: 'bar',
    data: {
      labels: rows.map(function (r) { return captions[r.budgetType] || r.budgetType; }),
      datasets: [
        { label: captions.Budget, data: rows.map(function (r) { return r.budget; }), backgroundColor: colors[0] },
        { label: captions.Expenses, data: rows.map(function (r) { return r.expense; }), backgroundColor: colors[1] },
      ],
    },
    options: {
      animation: false, responsive: true, maintainAspectRatio: false,
      plugins: { legend: { position: 'top', labels: { boxWidth: 12, font: { size: look.font } } } },
      scales: {
        x: { grid: { display: false }, ticks: { font: { size: look.font } } },
        y: { beginAtZero: true, ticks: { font: { size: look.tickFont } } },
      },
    },
  });
}
