// The budget, expense and income lines of the home screens' trend charts. A template calls
// drawTrendChart with its points ({ month, budget, expense, income }, oldest first), the canvas and
// the sizes of its look; the chart is kept as window.trendChart.
function drawTrendChart(canvas, points, look) {
  var line = function (label, key, color) {
    return {
      label: label, data: points.map(function (p) { return p[key]; }),
      borderColor: color, backgroundColor: color, borderWidth: 2, pointRadius: look.pointRadius, tension: 0.3,
    };
  };
  window.trendChart = new Chart(canvas, {
    type: 'line',
    data: {
      labels: points.map(function (p) { return p.month; }),
      datasets: [line('Budget', 'budget', '#ff9500'), line('Expenses', 'expense', '#ff3a30'),
                 line('Income', 'income', '#28ce85')],
    },
    options: {
      animation: false, responsive: true, maintainAspectRatio: false,
      layout: { padding: look.padding },
      plugins: { legend: { position: 'top', labels: { boxWidth: look.legendBox, boxHeight: look.legendBox,
                                                      font: { size: look.legendFont } } } },
      scales: {
        x: { grid: { display: false }, ticks: { font: { size: look.tickFont } } },
        y: { beginAtZero: true, ticks: { font: { size: look.tickFont }, maxTicksLimit: look.yTicks } },
      },
    },
  });
}
